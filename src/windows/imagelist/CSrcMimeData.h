#pragma once
// Drag payload of list tiles: the format "Resource" and the dragged cells.

#include <memory>

#include <QList>
#include <QMimeData>

class Cell;
using CellPtr = std::shared_ptr<Cell>;

class CSrcMimeData : public QMimeData {
    Q_OBJECT

public:
    CSrcMimeData() = default;

    bool hasFormat(const QString& format) const override;

    QList<CellPtr> cells;
};
