/*
 * Gives the defaulted destructor of Prompts its one out-of-line definition.
 */
#include "common/prompts.h"

Prompts::~Prompts() = default;
