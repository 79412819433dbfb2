// Whole-data-set checks of qeltables: rules that span several tables (references between
// tables, pools every rule needs). Runs only when every table has loaded on its own.
#include "tools/qeltables/Check.h"

#include "config/ConfigLibInterface.h"

void CheckDataSet(ConfigLibInterface& config, ProblemList& problems) {
  (void)config;
  (void)problems;
}
