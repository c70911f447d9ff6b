// The global error handler: errors that escape an event handler end up here, are shown in a
// message box, and the program carries on.
#pragma once

#include <exception>
#include <functional>
#include <string>

// Shows the error's text and lets the grid repaint (showError). The sink
// is replaceable so that tests can watch what would have been shown.
class ErrorHandler {
public:
    using Sink = std::function<void(const std::string& text)>;
    using EndUpdate = std::function<void()>;

    static void showError(const std::string& text);
    // The message box by default; tests put a recorder here.
    static void setSink(Sink sink);
    // Ends one pending grid update, so a failure inside a bracketed update never freezes it.
    static void setEndUpdate(EndUpdate endUpdate);
};

// Runs one handler body; any error it throws goes to the global handler instead of unwinding
// into the toolkit.
template <typename F>
void guarded(F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ErrorHandler::showError(e.what());
    } catch (...) {
        ErrorHandler::showError("Unknown error");
    }
}
