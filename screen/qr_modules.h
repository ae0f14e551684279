#pragma once

#include <string>
#include <vector>

// The modules of a text's QR code, dark or light, by row.
class QrModules
{
public:
    QrModules() = default;
    explicit QrModules(const std::string &text);

    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_dark[static_cast<std::size_t>(y * m_size + x)]; }

private:
    int m_size = 0;
    std::vector<bool> m_dark;
};
