// Looks the OpenGL functions up by name.
#include "platform/render/gl/GlApi.h"

namespace plat::gl {

// Fills the function table in list order through the given lookup and stops at the first name it
// cannot find, leaving the later pointers as they were and that name in `missing`.
bool Api::Load(const std::function<void*(const char*)>& lookup, std::string& missing) {
#define QEL_GL_LOAD(type, name)                                     \
  name = reinterpret_cast<type>(lookup("gl" #name));                \
  if (!name) {                                                      \
    missing = "gl" #name;                                           \
    return false;                                                   \
  }
  QEL_GL_FUNCTIONS(QEL_GL_LOAD)
#undef QEL_GL_LOAD
  return true;
}

}  // namespace plat::gl
