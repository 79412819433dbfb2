// The authored game data for tests: the packed tables and step scripts of the data folder
// ($QEL_DATA_DIR) read into a test host, and the configuration library set up to read them.
#pragma once

#include <string>

#include "tests/host/QelTestHost.h"

// Reads $QEL_DATA_DIR/tables and $QEL_DATA_DIR/steps into the host, then resets the configuration
// library and gives it the key of $QEL_DATA_DIR/table.key and the host's table bytes. False with
// the reason in error when the folder is not set or the key file does not parse.
bool QelInstallTestData(QelTestHost& host, std::string& error);
