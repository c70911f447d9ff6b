// UTF-16 texts of the grid and the clipboard as Qt strings.
#pragma once

#include <QString>

#include <string>

inline QString toQString(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}
