#pragma once
// The font family combo box of the text panel: every item is drawn in the font it names.

#include "src/platform/component/CComBox.h"

class ComboBoxDelegate;

class FontCombox : public CComBox {
    Q_OBJECT
public:
    explicit FontCombox(QWidget* parent);

    ComboBoxDelegate* delegate() const { return mDelegate; }

private:
    ComboBoxDelegate* mDelegate;
};
