#include "common/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitRufblitzResources() {
    Q_INIT_RESOURCE(rufblitz);
}

namespace rufblitz {

void InitResources() {
    ::InitRufblitzResources();
}

}  // namespace rufblitz
