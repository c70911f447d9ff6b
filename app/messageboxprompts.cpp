/*
 * Implements UserPrompts with Qt's modal dialogs, each parented to the given widget and titled
 * with the program name. Text crosses between std::string and QString in the local 8-bit encoding.
 * Save and open requests share one file-dialog routine that differs only in its accept mode and
 * file mode. A cancelled dialog or input box gives std::nullopt.
 */
#include "app/messageboxprompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

QString title()
{
    return QStringLiteral("Tarnwick");
}

QString fromLocal(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

std::optional<std::string> runFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    QFileDialog dialog(parent, title());
    // toolkitFilter converts the request's filter, written as "Name|*.ext|Name|*.ext", into the
    // form setNameFilter takes.
    dialog.setNameFilter(fromLocal(toolkitFilter(request.filter)));
    dialog.setDefaultSuffix(fromLocal(request.defaultExtension));
    // A filter with an extension of its own ("*.xml.gz") gives a typed name that extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request](const QString& filter) {
        // Takes the text inside the trailing parentheses of the chosen filter, so "Text files
        // (*.txt)" gives "*.txt"; when filterExtension finds no extension there, the request's
        // default extension is used.
        const QRegularExpressionMatch patterns = QRegularExpression(QStringLiteral("\\((.*)\\)$")).match(filter);
        const std::string extension = filterExtension(patterns.captured(1).toLocal8Bit().toStdString());
        dialog.setDefaultSuffix(fromLocal(extension.empty() ? request.defaultExtension : extension));
    });
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The toolkit's own dialog asks before overwriting, and accepts any characters in names.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!request.startFolder.empty())
        dialog.setDirectory(fromLocal(request.startFolder));
    if (!request.initialName.empty())
        dialog.selectFile(fromLocal(request.initialName));
    // A dialog accepted with no selection is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // withDefaultExtension combines the first selected name with the suffix last set by the filter
    // handler.
    return withDefaultExtension(dialog.selectedFiles().constFirst().toLocal8Bit().toStdString(),
                                dialog.defaultSuffix().toLocal8Bit().toStdString());
}

} // namespace

void MessageBoxPrompts::message(const std::string& text)
{
    QMessageBox::information(m_parent, title(), fromLocal(text));
}

bool MessageBoxPrompts::askYesNo(const std::string& text)
{
    // Any answer but Yes, including closing the box, counts as No.
    return QMessageBox::question(m_parent, title(), fromLocal(text), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

std::optional<std::string> MessageBoxPrompts::saveFileName(const FileDialogRequest& request)
{
    return runFileDialog(m_parent, request, true);
}

std::optional<std::string> MessageBoxPrompts::openFileName(const FileDialogRequest& request)
{
    return runFileDialog(m_parent, request, false);
}

std::optional<std::string> MessageBoxPrompts::askText(const std::string& question, const std::string& initial)
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(m_parent, title(), fromLocal(question), QLineEdit::Normal, fromLocal(initial), &ok);
    // Only cancelling gives nothing; an accepted empty field comes back as an empty string.
    if (!ok)
        return std::nullopt;
    return text.toLocal8Bit().toStdString();
}
