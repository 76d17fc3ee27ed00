#include "sync/Sync.h"

#include "sync/SyncRocket.h"

Sync& Sync::getInstance() {
    static SyncRocket instance;
    return instance;
}
