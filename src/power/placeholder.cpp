// replaced by the subsystem's first class
