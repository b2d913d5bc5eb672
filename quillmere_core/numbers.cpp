#include "quillmere_core/numbers.hpp"
