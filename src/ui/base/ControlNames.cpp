/*
 * Finds the controls below a window and gives the unnamed ones an accessible name. NameControls
 * first maps each buddy to its label's text, then goes through ControlsOf and cleans the caption
 * it picks with CaptionToName. IsControl settles both what is listed and where the search stops.
 */
#include "ui/base/ControlNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextDocument>
#include <QTextEdit>

namespace reelcast {

namespace {

// A label is a control when it holds a link the user can follow.
bool IsLink(const QLabel* label) {
    // AutoText counts as rich only when Qt would take the text for markup, so plain text that
    // merely mentions href is not a link.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich && label->text().contains(QStringLiteral("href"), Qt::CaseInsensitive) &&
           label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse);
}

// Goes down one level at a time and enters only widgets that are not controls, such as a group
// box.
void CollectControls(QWidget* parent, std::vector<QWidget*>& out) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;  // pop-ups and dialogs name their own
        if (IsControl(child))
            out.push_back(child);
        else
            CollectControls(child, out);
    }
}

QString PlainText(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

}  // namespace

bool IsControl(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return IsLink(label);
    // Scroll bars are sliders too: those of a plain scroll area are listed, those inside a list
    // are not, since a list is never entered.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

std::vector<QWidget*> ControlsOf(QWidget* root) {
    std::vector<QWidget*> controls;
    if (root)
        CollectControls(root, controls);
    return controls;
}

QString CaptionToName(const QString& caption) {
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "&Save" becomes "Save" and "Cut && Paste" becomes "Cut & Paste"; a single mark at the
        // very end is dropped.
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                name += u'&';
            // Moves to the character after the mark, which is handled here; the loop's own step
            // then passes it.
            ++i;
            if (i < caption.size() && caption[i] != u'&')
                name += caption[i];
            continue;
        }
        name += caption[i];
    }
    // Trimmed twice, since a space may stand before the colon: "Name : " becomes "Name :", then
    // "Name ", then "Name".
    name = name.trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

void NameControls(QWidget* root) {
    if (!root)
        return;
    QHash<const QWidget*, QString> captions;
    // If two labels share a buddy, the one found later supplies the caption.
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->buddy() && !label->text().isEmpty())
            captions.insert(label->buddy(), PlainText(label->text()));

    for (QWidget* control : ControlsOf(root)) {
        if (!control->accessibleName().isEmpty())
            continue;
        QString caption;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            caption = button->text();
        // A button that shows only an icon has no text, so it falls through to its label and then
        // its tooltip.
        if (caption.isEmpty())
            caption = captions.value(control);
        if (caption.isEmpty())
            caption = PlainText(control->toolTip());
        const QString name = CaptionToName(caption);
        if (!name.isEmpty())
            control->setAccessibleName(name);
    }
}

}  // namespace reelcast
