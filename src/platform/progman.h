#pragma once

// The old include for Program Manager's service, its menu files, the Desktop Entry rules and
// the base directories, kept until its callers include the header of what they use.
#include "platform/desktopentry.h"
#include "platform/menufiles.h"
#include "platform/progmanservice.h"
#include "platform/xdg.h"
