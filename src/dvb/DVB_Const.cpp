#include "DVB_Const.h"
