#pragma once
// One row of the folder head's popup: an entry's title, lit under the pointer; a press chooses it.

#include <memory>

#include "src/app/services/IUiFonts.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class Cell;
using CellPtr = std::shared_ptr<Cell>;

class NuvrelResMenuItemWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    explicit NuvrelResMenuItemWidget(IUiFonts& fonts, QWidget* parent = nullptr);

    void setCell(const CellPtr& cell);
    CellPtr cell() const { return mCell; }
    void setInUse(bool inUse) { mInUse = inUse; }
    bool inUse() const { return mInUse; }
    void updateUI(const double& scale) override { mScale = scale; }

signals:
    void sendSelectItem(CellPtr cell);

protected:
    bool event(QEvent* event) override;

private:
    IUiFonts& mFonts;
    CellPtr mCell;
    bool mHovered = false;
    bool mInUse = true;
};
