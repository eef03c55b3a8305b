/*
 * Names int as LowInt, usable without LowValue's declaration.
 */
#pragma once
typedef int LowInt;
