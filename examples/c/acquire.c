/* Eight type K thermocouple channels, five scans a tenth of a second apart
 * started by the instrument's timer, fetched and printed in degrees Celsius.
 *
 *   acquire [RESOURCE]     (default: an instrument at TCPIP0::192.168.1.20::INSTR)
 *
 * Build against an installed driver:
 *   cc acquire.c $(pkg-config --cflags --libs kvx) -o acquire */
#include <stdio.h>

#include <kvx.h>

#define CHANNELS 8
#define SCANS 5

/* Prints the session's full error text for a failing status; 1 if it failed. */
static int failed(ViSession vi, ViStatus status, const char* what) {
    ViChar text[1024];
    ViStatus code = status;
    if (status >= 0) return 0;
    kvx_GetError(vi, &code, (ViInt32)sizeof text, text);
    fprintf(stderr, "%s failed with status 0x%08lX: %s\n", what, (unsigned long)(ViUInt32)status, text);
    return 1;
}

int main(int argc, char** argv) {
    ViConstRsrc resource = argc > 1 ? argv[1] : "TCPIP0::192.168.1.20::INSTR";
    ViSession vi = VI_NULL;
    ViInt32 channels[CHANNELS] = {1, 2, 3, 4, 5, 6, 7, 8};
    ViReal64 seconds[SCANS], fractions[SCANS], samples[SCANS * CHANNELS];
    ViInt32 nSeconds = 0, nFractions = 0, nSamples = 0, actualSamples = 0, scans = 0;
    ViChar model[64];
    int s, c, bad = 0;

    if (failed(VI_NULL, kvx_InitWithOptions(resource, VI_TRUE, VI_TRUE, "", &vi), "kvx_InitWithOptions"))
        return 1;
    bad = failed(vi, kvx_GetAttributeViString(vi, "", KVX_ATTR_INSTRUMENT_MODEL, (ViInt32)sizeof model, model),
                 "reading the model") ||
          failed(vi, kvx_ConfigureChannels(vi, CHANNELS, channels), "kvx_ConfigureChannels") ||
          failed(vi, kvx_ConfigureChannelsConversions(vi, CHANNELS, channels, KVX_VAL_EU_CONVERSION_TYPE_K),
                 "kvx_ConfigureChannelsConversions") ||
          failed(vi, kvx_ConfigureFIFOConfiguration(vi, VI_FALSE, VI_TRUE, KVX_VAL_TEMPERATURE_UNITS_CELSIUS, VI_TRUE),
                 "kvx_ConfigureFIFOConfiguration") ||
          /* The timer becomes the trigger layer's only source; the trigger count ends the acquisition. */
          failed(vi, kvx_SetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_SOURCE_TIMER, 0.1), "setting the timer") ||
          failed(vi, kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, SCANS), "setting the count") ||
          failed(vi, kvx_MeasurementInitiate(vi), "kvx_MeasurementInitiate") ||
          failed(vi, kvx_FetchEx(vi, 10, SCANS, SCANS, seconds, &nSeconds, SCANS, fractions, &nFractions,
                                 SCANS * CHANNELS, samples, &nSamples, &actualSamples, &scans),
                 "kvx_FetchEx");
    if (!bad) {
        printf("%s: %ld scans of %d channels (degC)\n", model, (long)scans, CHANNELS);
        for (s = 0; s < scans; ++s) {
            printf("%.6f", seconds[s] - seconds[0] + fractions[s] - fractions[0]);
            for (c = 0; c < CHANNELS; ++c) printf(" %.3f", samples[s * CHANNELS + c]);
            printf("\n");
        }
    }
    if (failed(vi, kvx_close(vi), "kvx_close")) bad = 1;
    return bad;
}
