/*
 * Defines the matrix window hook, which tests false until it is assigned.
 */
#include "core/matrixhook.h"

std::function<void(IConnectionWindow* Owner)> G_OpenMatrixWindow;
