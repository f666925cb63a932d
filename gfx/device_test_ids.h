/*
 * Holds the id under which device_test.cpp finds its shader resource.
 */
#pragma once
#define ID_TEST_SHADERS 420
