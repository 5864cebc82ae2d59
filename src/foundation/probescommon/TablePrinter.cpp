/*
 * Collects rows under a fixed header and lays the whole table out in one string. AddRow gives each
 * row the header's cell count, and Render relies on that when it indexes cells by column.
 */
#include "src/foundation/probescommon/TablePrinter.h"

#include <unistd.h>

#include <algorithm>

#include "src/foundation/probescommon/DeviceLineWriter.h"

TablePrinter::TablePrinter(std::vector<std::string> header) : m_header(std::move(header)) {}

void TablePrinter::AddRow(std::vector<std::string> row) {
    // Short rows gain empty cells and surplus cells are cut off.
    row.resize(m_header.size());
    m_rows.push_back(std::move(row));
}

std::string TablePrinter::Render(bool colour) const {
    std::vector<size_t> widths(m_header.size());
    for (size_t c = 0; c < m_header.size(); ++c) {
        widths[c] = m_header[c].size();
        for (const auto& row : m_rows) widths[c] = std::max(widths[c], row[c].size());
    }
    const std::string end = DeviceLineWriter::kLineEnd;
    std::string rule = "+";
    // The two extra dashes cover the blank on each side of a cell.
    for (size_t width : widths) rule += std::string(width + 2, '-') + "+";
    rule += end;

    std::string out = rule + "|";
    for (size_t c = 0; c < m_header.size(); ++c) {
        // Padding is measured on the bare header, since escapes take no room on screen. With width
        // 7 and a 4-letter header, 3 spare blanks split into 2 left and 3 right, side blanks
        // included.
        const size_t space = widths[c] - m_header[c].size();
        const std::string text = colour ? "\033[1;34m" + m_header[c] + "\033[0m" : m_header[c];
        out.append(space / 2 + 1, ' ').append(text).append(space - space / 2 + 1, ' ').append("|");
    }
    out += end + rule;
    for (const auto& row : m_rows) {
        out += "|";
        for (size_t c = 0; c < row.size(); ++c) {
            out.append(" ").append(row[c]).append(widths[c] - row[c].size() + 1, ' ').append("|");
        }
        out += end + rule;
    }
    return out;
}

bool TablePrinter::StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}
