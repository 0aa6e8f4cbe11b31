#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

/// A framed group of radio buttons whose value is the index of the checked one (-1 none), laid
/// out in Columns columns, filled column by column.
class TvlRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TvlRadioGroup(const QString& Caption, const QStringList& Items, int Columns = 1,
                  QWidget* parent = nullptr);

    int ItemIndex() const;
    /// Checks the button Value (none for an index out of range). Emits Clicked, as the user's
    /// click would, so that rules bound to the group hold after a fill.
    void SetItemIndex(int Value);
    QAbstractButton* Button(int Index) const;
    int Count() const;

signals:
    /// After the user or SetItemIndex changed the checked button.
    void Clicked();

private:
    QButtonGroup* FGroup = nullptr;
};
