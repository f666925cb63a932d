/*
 * Numeric ids that the resource tests pass to FindResourceData.
 */
#pragma once
#define ID_NUMBERED 410
#define ID_EMPTY 411
