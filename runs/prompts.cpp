#include "runs/prompts.h"

Prompts::~Prompts() = default;
