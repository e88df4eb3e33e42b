/*
 * Hands the drawing tests a QGuiApplication via the shared qtApplication helper.
 */
#pragma once

#include "Support/QtApplication.h"

#include <QGuiApplication>

namespace ruvo::testing {

inline QGuiApplication& application() { return qtApplication<QGuiApplication>("ruvo-drawing-tests"); }

} // namespace ruvo::testing
