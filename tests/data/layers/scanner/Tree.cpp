#include "core/Text.h"
#include "scanner/Tree.h"
#include <string>
