/*
 * Gives the app UI tests the shared QApplication, got through qtApplication under this suite's
 * name.
 */
#pragma once

#include "Support/EventLoop.h"
#include "Support/QtApplication.h"

#include <QApplication>

namespace ruvo::testing {

inline QApplication& application() { return qtApplication<QApplication>("ruvo-app-ui-tests"); }

} // namespace ruvo::testing
