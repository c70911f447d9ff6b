/*
 * Builds the About dialog: the program icon beside a column of name and version, a one-line
 * purpose and, when a product page address is given, a clickable link, with a sunken rule and the
 * default OK button below. The dialog installs itself as event filter on the link label and on the
 * OK button. Through that filter, any key pressed there closes the dialog, hovering the link turns
 * it red and leaving turns it blue again, and a mouse release on it opens the address in the
 * desktop's browser. keyPressEvent closes the dialog on any key that reaches the dialog itself.
 */
#include "app/aboutwindow.h"

#include "base/version.h"

#include "app/errorhandler.h"
#include "app/programicon.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

AboutWindow::AboutWindow(const std::string& productPageUrl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_productPageUrl(QString::fromStdString(productPageUrl))
{
    setWindowTitle(QStringLiteral("About"));

    auto* icon = new QLabel(this);
    // Drawn for the screen's pixel ratio, so that it stays sharp at any scale factor.
    icon->setPixmap(programIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    icon->setFixedSize(32, 32);

    // The length is passed explicitly, so the text need not end in a null; the bold font starts
    // from the label's own font, so family and size follow the dialog.
    auto* name = new QLabel(QString::fromUtf8(kNameAndVersion.data(), qsizetype(kNameAndVersion.size())), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    auto* purpose = new QLabel(QStringLiteral("Crawls one web site and writes its sitemaps."), this);
    purpose->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(name);
    texts->addWidget(purpose);
    // Without an address m_link stays null, which eventFilter checks before comparing against it.
    if (!m_productPageUrl.isEmpty()) {
        texts->addWidget(new QLabel(QStringLiteral("More software, contact, tech support:"), this));
        m_link = new QLabel(m_productPageUrl, this);
        m_link->setCursor(Qt::PointingHandCursor);
        m_link->installEventFilter(this);
        // The link starts blue; setLinkColour needs m_link, so this must come after the label is
        // made.
        setLinkColour(QColor(0, 0, 255));
        texts->addWidget(m_link);
    }
    // When the fixed size is taller than the texts need, the stretch keeps them at the top.
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setMinimumSize(75, 25);
    ok->setDefault(true);
    ok->installEventFilter(this); // the window sees every key before its button does
    // Closes the window.
    connect(ok, &QPushButton::clicked, this, [this] { guarded([this] { accept(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 8, 14);
    layout->addLayout(top, 1);
    layout->addWidget(bevel);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // The designed client area, larger only when the desktop's fonts need it.
    setFixedSize(sizeHint().expandedTo(QSize(327, 175)));
}

// Only the label's WindowText role changes, which is the colour a QLabel draws its text in; m_link
// must not be null.
void AboutWindow::setLinkColour(const QColor& colour)
{
    QPalette palette = m_link->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_link->setPalette(palette);
}

// This replaces QDialog's handling, so Escape also ends the dialog as accepted rather than
// rejected; accepting the event keeps it from the parent.
void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    accept();
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The key test comes before the watched-object test, so it covers the OK button as well as the
    // link; returning true means the button never sees the key, and Space or Enter close the
    // dialog here instead of clicking it.
    if (event->type() == QEvent::KeyPress) {
        accept();
        return true;
    }
    if (m_link && watched == m_link) {
        switch (event->type()) {
        case QEvent::Enter: setLinkColour(QColor(255, 0, 0)); break;
        case QEvent::Leave: setLinkColour(QColor(0, 0, 255)); break;
        // Any mouse button counts, and the label does not get the release.
        case QEvent::MouseButtonRelease: QDesktopServices::openUrl(QUrl(m_productPageUrl)); return true;
        default: break;
        }
    }
    // Everything else, including events on the button other than key presses, goes on as usual.
    return QDialog::eventFilter(watched, event);
}
