// The real answers to UserPrompts: message boxes and the toolkit's file dialogs.
#pragma once

#include "app/userprompts.h"

class QWidget;

// Holds only the parent widget; every prompt opens a modal dialog over it.
class MessageBoxPrompts final : public UserPrompts {
public:
    explicit MessageBoxPrompts(QWidget* parent)
        : m_parent(parent)
    {}

    void message(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
    std::optional<std::string> openFileName(const FileDialogRequest& request) override;
    std::optional<std::string> askText(const std::string& question, const std::string& initial) override;

private:
    // Not owned here; passed as the parent of every dialog.
    QWidget* m_parent;
};
