// SPDX-License-Identifier: GPL-3.0-or-later
#include "gateway/pagecaller.h"

namespace rufblitz {

PageCaller::~PageCaller() = default;

}  // namespace rufblitz

#include "moc_pagecaller.cpp"
