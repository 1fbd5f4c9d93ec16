#include "TirakApp/tasks/TaskBoardStore.h"

namespace tirak {

std::shared_ptr<SqliteTaskBoard> SqliteTaskBoard::shared()
{
    static const auto board = std::make_shared<SqliteTaskBoard>(TaskStore::shared());
    return board;
}

} // namespace tirak
