// The exception log lines of the callback wrappers.
#include "simulation/kernel/QelDelegate.h"

#include "simulation/kernel/QelDebug.h"

// Recovers an exception's text by rethrowing and catching it by type, and both OutputException
// forms build their error line from that text.
std::string QelDelegate<>::ExceptionText(const std::exception_ptr& e) {
    try {
        // Rethrowing a null pointer is undefined, so a null one falls through to the fallback
        // text.
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
    return "unknown exception";
}

void QelDelegate<>::OutputException(const std::exception_ptr& e) {
    QelDebug::LogError("QelDelegate Exception:\r\n" + ExceptionText(e) + "\r\n" + kNoStackTrace);
}

void QelDelegate<>::OutputException(const std::string& info, const std::exception_ptr& e) {
    QelDebug::LogError(info + " QelDelegate Exception:\r\n" + ExceptionText(e) + "\r\n" + kNoStackTrace);
}
