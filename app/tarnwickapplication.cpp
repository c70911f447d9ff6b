/*
 * Wraps every event delivery, so that an escaping exception becomes a shown error instead of
 * ending the program.
 */
#include "app/tarnwickapplication.h"

#include "app/errorhandler.h"

bool TarnwickApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorHandler::showError(e.what());
    } catch (...) {
        ErrorHandler::showError("Unknown error");
    }
    return false;
}
