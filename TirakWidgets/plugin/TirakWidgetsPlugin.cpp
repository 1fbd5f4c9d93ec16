#include "TirakWidgets/plugin/TirakWidgetsPlugin.h"
