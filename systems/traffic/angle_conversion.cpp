/*
 * Converts angles between degrees and radians, each by one constant factor.
 */
#include "traffic_monitor.h"

double DegreesToRadians(double x) { return x * 0.017453292519943295; }
double RadiansToDegrees(double x) { return x * 57.29577951308232; }
