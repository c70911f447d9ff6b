/*
 * Keeps the replaceable sink and end-update hook in function-local statics, so they exist on first
 * use whatever the order of static initialization. showError shows the text through the sink, or
 * through a modal box when none is set, and then runs the hook if one is set.
 */
#include "app/errorhandler.h"

#include "base/version.h"

#include <QApplication>
#include <QMessageBox>

namespace {

ErrorHandler::Sink& sink()
{
    static ErrorHandler::Sink s;
    return s;
}

ErrorHandler::EndUpdate& endUpdate()
{
    static ErrorHandler::EndUpdate e;
    return e;
}

} // namespace

void ErrorHandler::showError(const std::string& text)
{
    if (sink())
        sink()(text);
    else {
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle),
                        QString::fromLocal8Bit(text.data(), qsizetype(text.size())), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    if (endUpdate())
        endUpdate()();
}

void ErrorHandler::setSink(Sink s)
{
    sink() = std::move(s);
}

void ErrorHandler::setEndUpdate(EndUpdate e)
{
    endUpdate() = std::move(e);
}
