#include "model/ToolBoard.h"

#include <QFileInfo>

#include <mutex>

bool ToolBoard::m_on = false;

bool ToolBoard::on()
{
    // call_once also orders the write of m_on before every later read.
    static std::once_flag looked;
    std::call_once(looked, [] { m_on = QFileInfo::exists(QStringLiteral("./toolboard")); });
    return m_on;
}
