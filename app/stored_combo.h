// Combo boxes whose items show a text in the user's language and stand for a fixed stored value
// ("None" shown, "无校验" written), so that files do not depend on the language shown. The boxes stay
// editable: a text that is no item's is stored as it stands.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Item i stands for values[i] from now on.
void SetStoredValues(QComboBox* box, const QStringList& values);

// The value the box stands for: the stored value of the item whose text it shows, else its text.
// A value shown as it stands (ShowStored of a text that is no item's value) stays that value until
// the user picks an item or types.
QString StoredValue(const QComboBox* box);

// Shows the item that stands for value, or value itself when no item does.
void ShowStored(QComboBox* box, const QString& value);
