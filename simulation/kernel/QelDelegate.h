// Wrappers around host callbacks: calling the wrapper calls the callback, and any exception that
// escapes it (an empty callback counts as one) is logged through the error hook and swallowed.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

template <class... T>
class QelDelegate;

// The common base: the exception-logging operations.
template <>
class QelDelegate<> {
public:
    // "QelDelegate Exception:\r\n" + text + "\r\n" + stack trace, at the error level.
    static void OutputException(const std::exception_ptr& e);
    // info + " QelDelegate Exception:\r\n" + text + "\r\n" + stack trace, at the error level.
    static void OutputException(const std::string& info, const std::exception_ptr& e);

    // what() of a standard exception, else "unknown exception".
    static std::string ExceptionText(const std::exception_ptr& e);
    // This build records no stack traces; the line keeps its place in the message.
    static constexpr const char* kNoStackTrace = "(no stack trace)";
};

// Forms with one to six arguments.
template <class... T>
class QelDelegate : public QelDelegate<> {
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 6, "QelDelegate takes one to six arguments");

public:
    using Handler = std::function<void(T...)>;

    explicit QelDelegate(Handler handler) : m_Handler(std::move(handler)) {}

    void CallDelegate(T... v) const {
        try {
            m_Handler(std::forward<T>(v)...);  // by-value arguments move on, references stay
        } catch (...) {
            OutputException(std::current_exception());
        }
    }

    void CallDelegateWithInfo(const std::string& info, T... v) const
        requires(sizeof...(T) == 2)
    {
        try {
            m_Handler(v...);
        } catch (...) {
            OutputException(info, std::current_exception());
        }
    }

    const Handler m_Handler;
};
