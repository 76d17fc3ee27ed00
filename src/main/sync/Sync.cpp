/*
 * Binds the abstract interface to SyncRocket, the one implementation it hands out.
 */
#include "sync/Sync.h"

#include "sync/SyncRocket.h"

Sync& Sync::getInstance() {
    return SyncRocket::getInstance();
}
