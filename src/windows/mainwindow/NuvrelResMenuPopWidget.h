#pragma once
// The folder head's popup: one row per entry of the folder shown, at most twelve visible, scrolled
// by a thin vertical slider or the wheel; rows are pooled and reused while scrolling.

#include <memory>
#include <vector>

#include <QList>

#include "src/app/services/AppServices.h"
#include "src/platform/component/UpdateInterfaceWidget.h"

class Cell;
class NuvrelResMenuItemWidget;
class PSlider;
using CellPtr = std::shared_ptr<Cell>;

class NuvrelResMenuPopWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    static constexpr int kVisibleRows = 12;
    static constexpr int kRowHeight = 24;
    static constexpr int kLogicalWidth = 320;

    explicit NuvrelResMenuPopWidget(const AppServices& services, QWidget* parent = nullptr);

    // Lists the folder's entries (nothing when the cell is not a folder) and scrolls to the top.
    void fill(const CellPtr& folder);
    void updateUI(const double& scale) override;

    PSlider* slider() const { return mSlider; }
    const std::vector<CellPtr>& entries() const { return mEntries; }
    const QList<NuvrelResMenuItemWidget*>& rows() const { return mRows; }

public slots:
    void scroolBarChange(int value);
    void onPopItemSelectSlt(CellPtr cell);

protected:
    bool event(QEvent* event) override;

private:
    AppServices mServices;
    void layoutRows();

    PSlider* mSlider = nullptr;
    CellPtr mFolder;
    int mVisibleRows = 0;
    std::vector<CellPtr> mEntries;
    QList<NuvrelResMenuItemWidget*> mRows;
};
