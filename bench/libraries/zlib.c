/* Compresses a file's bytes at the default level and uncompresses the result, again and again, as the zlib
   script does. Usage: zlib FILE COMPRESSIONS UNCOMPRESSIONS */
#include <zlib.h>

#include "timing.h"

int main(int argc, char** argv) {
    if (argc != 4) fail("zlib", "FILE COMPRESSIONS UNCOMPRESSIONS");
    const long compressions = atol(argv[2]), uncompressions = atol(argv[3]);
    FILE* input = fopen(argv[1], "rb");
    if (!input) fail(argv[1], "cannot be read");
    static Bytef data[1 << 22], packed[1 << 22], unpacked[1 << 22];
    const uLong size = (uLong)fread(data, 1, sizeof data, input);
    fclose(input);
    uLongf packed_size = 0;

    long long sum = 0;
    double start = now();
    for (long n = 0; n < compressions; n++) {
        packed_size = sizeof packed;
        if (compress2(packed, &packed_size, data, size, Z_DEFAULT_COMPRESSION) != Z_OK)
            fail("compress2", "failed");
        sum += (long long)packed_size;
    }
    report("compress", start, sum);

    sum = 0;
    start = now();
    for (long n = 0; n < uncompressions; n++) {
        uLongf unpacked_size = sizeof unpacked;
        if (uncompress(unpacked, &unpacked_size, packed, packed_size) != Z_OK) fail("uncompress", "failed");
        sum += (long long)unpacked_size;
    }
    report("uncompress", start, sum);
    return 0;
}
