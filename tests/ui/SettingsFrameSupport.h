#pragma once

// What the settings frame's tests share: the shipped profiles, and editing a grid row the way a
// user does, through the editor the grid opens in the focused row.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeView>

#include "profiles/Profile.h"
#include "ui/settingsframe/GridModel.h"
#include "ui/settingsframe/SettingsGrid.h"
#include "ui/settingsframe/YesNoEditor.h"

namespace reelcast::test {

inline QString ShippedProfile(const char* file) {
    return QStringLiteral(REELCAST_PROGRAM_DIR "/profiles/") + QString::fromLatin1(file);
}

inline std::unique_ptr<TProfile> LoadShipped(const char* file) {
    auto profile = std::make_unique<TProfile>();
    EXPECT_TRUE(profile->LoadFromFile(ShippedProfile(file))) << file;
    return profile;
}

// The editor open in a row, after focusing it.
inline QWidget* OpenEditor(TSettingsGrid& grid, const QString& key) {
    TGridRow* row = grid.Row(key);
    EXPECT_NE(row, nullptr) << key.toStdString();
    if (!row)
        return nullptr;
    grid.FocusRow(row);
    return grid.View()->indexWidget(grid.Model()->IndexOf(row, TGridModel::ValueColumn));
}

// Picks or types text in a drop-down row, or sets a number or yes/no, and finishes the edit.
inline void UserEdit(TSettingsGrid& grid, const QString& key, const QVariant& value) {
    QWidget* editor = OpenEditor(grid, key);
    ASSERT_NE(editor, nullptr) << key.toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int at = combo->findText(value.toString());
        if (combo->isEditable() && at < 0) {
            combo->lineEdit()->setText(value.toString());
            emit combo->lineEdit()->textEdited(value.toString());
            emit combo->lineEdit()->editingFinished();
        } else {
            ASSERT_GE(at, 0) << value.toString().toStdString();
            combo->setCurrentIndex(at);
            if (combo->isEditable())
                emit combo->activated(at);
        }
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(value.toInt());
        emit spin->editingFinished();
    } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(editor)) {
        decimal->setValue(value.toDouble());
        emit decimal->editingFinished();
    } else if (auto* yesNo = qobject_cast<TYesNoEditor*>(editor)) {
        yesNo->SetValue(value.toInt());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value.toString());
        emit line->textEdited(value.toString());
        emit line->editingFinished();
    }
}

}  // namespace reelcast::test
