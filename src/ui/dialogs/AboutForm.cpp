/*
 * Fills one window from the record that ProductInfo() returns: name, version line and two
 * addresses, with the application's icon beside them when there is one. Each address goes through
 * IsOpenableAddress while its label is made, which decides between a clickable link and plain
 * text. Everything is built in the constructor; after that the window only reacts to a click on a
 * link and to its Close button.
 */
#include "ui/dialogs/AboutForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/Desktop.h"
#include "core/ProductInfo.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/Messages.h"

namespace reelcast {

namespace {

QLabel* MakeLabel(const QString& name, const QString& text = {}) {
    // Made without a parent: the label gets one when the layout holding it is installed on the
    // form.
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

// A label showing an address that opens through the desktop when clicked.
QLabel* MakeLinkLabel(const QString& name, const QString& address, const QColor& color) {
    QLabel* label = MakeLabel(name);
    label->setToolTip(address);
    // An address with another scheme, such as file:, is still shown, but as plain text: markup in
    // it appears literally and no click handler is connected.
    if (!IsOpenableAddress(address)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(address);
        return label;
    }
    label->setTextFormat(Qt::RichText);
    // Escaping keeps a quote or an ampersand in the address from ending the href early. Both
    // values go into one arg() call, which fills the places in a single pass; with chained calls a
    // "%2F" inside the address would be taken for the place of the colour.
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2;\">%1</a>")
                       .arg(address.toHtmlEscaped(), color.name()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    // The address is captured by value because the parameter is gone when the click comes. The
    // label is the context object, so the connection ends with it.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [address] { OpenThroughDesktop(address); });
    return label;
}

}  // namespace

QString VersionLine(const TProductInfo& info) {
    return QStringLiteral("Version: ") + info.ApplicationVersion + QStringLiteral("(Build: ") +
           info.ApplicationBuild + u')';
}

bool IsOpenableAddress(const QString& address) {
    // Strict mode refuses a malformed address instead of repairing it. A bare host name has no
    // scheme, so it fails the test below and is shown as plain text.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
            scheme == QStringLiteral("mailto"));
}

TAboutForm::TAboutForm(QWidget* parent) : TBaseForm(parent) {
    const TProductInfo& info = ProductInfo();
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About ") + info.ApplicationName);

    lblNameAndCopy = MakeLabel(QStringLiteral("lblNameAndCopy"), info.ApplicationName);
    lblNameAndCopy->setProperty("skin", QStringLiteral("Title"));
    lblVersion = MakeLabel(QStringLiteral("lblVersion"), VersionLine(info));
    lblVersion->setProperty("skin", QStringLiteral("Hint"));
    const QColor linkColor = Skin().Color(QStringLiteral("Accent"));
    lblSiteURL = MakeLinkLabel(QStringLiteral("lblSiteURL"), info.WebSiteURL, linkColor);
    lblSupportMail = MakeLinkLabel(QStringLiteral("lblSupportMail"), info.SupportURL, linkColor);

    auto* links = new QGridLayout;
    links->setHorizontalSpacing(12);
    links->setVerticalSpacing(6);
    QLabel* siteCaption = MakeLabel(QStringLiteral("lblSite"), QStringLiteral("Web Site:"));
    QLabel* supportCaption = MakeLabel(QStringLiteral("lblSupport"), QStringLiteral("Support:"));
    // A buddy ties the caption to its address, so that assistive tools can name the one by the
    // other.
    siteCaption->setBuddy(lblSiteURL);
    supportCaption->setBuddy(lblSupportMail);
    links->addWidget(siteCaption, 0, 0);
    links->addWidget(lblSiteURL, 0, 1);
    links->addWidget(supportCaption, 1, 0);
    links->addWidget(lblSupportMail, 1, 1);
    links->setColumnStretch(1, 1);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(lblNameAndCopy);
    text->addWidget(lblVersion);
    text->addSpacing(12);
    text->addLayout(links);

    auto* top = new QHBoxLayout;
    top->setSpacing(kWindowMargin + 4);
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon no picture is made, and the texts take the whole width.
    if (!icon.isNull()) {
        QLabel* picture = MakeLabel(QStringLiteral("imgApplication"));
        // The size is in logical pixels: on a screen with ratio 2 the icon is asked for at 128 by
        // 128 pixels and still takes up 64 by 64.
        picture->setPixmap(icon.pixmap(QSize(64, 64), devicePixelRatio()));
        picture->setAlignment(Qt::AlignTop);
        top->addWidget(picture);
    }
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox;
    AddDialogButton(buttons, "btnClose", "Close", QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin + 4, kWindowMargin + 4, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin + 4);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

}  // namespace reelcast
