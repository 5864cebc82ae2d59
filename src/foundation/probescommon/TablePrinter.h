#pragma once
// A plain text table for the probes' human-readable mode: cells framed by '|', '-' and '+',
// header cells centred and, on a terminal, bold blue.

#include <string>
#include <vector>

class TablePrinter {
public:
    explicit TablePrinter(std::vector<std::string> header);

    void AddRow(std::vector<std::string> row);
    // The table, each line ended by CR LF; colour adds ANSI escapes to the header cells.
    std::string Render(bool colour) const;

    // Whether standard output is a terminal (the only place escapes are wanted).
    static bool StdoutIsTerminal();

private:
    std::vector<std::string> m_header;
    std::vector<std::vector<std::string>> m_rows;
};
