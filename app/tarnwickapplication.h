// The program's QApplication: every event delivery runs inside the global error handler.
#pragma once

#include <QApplication>

// Backstop: an error thrown from any event delivery still reaches the global handler.
class TarnwickApplication final : public QApplication {
public:
    TarnwickApplication(int& argc, char** argv)
        : QApplication(argc, argv)
    {}
    bool notify(QObject* receiver, QEvent* event) override;
};
