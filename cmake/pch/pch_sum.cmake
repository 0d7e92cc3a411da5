# Writes the checksum ccache reads instead of hashing the large precompiled header itself.
file(SHA256 ${PCH} sum)
file(WRITE ${PCH}.sum "${sum}\n")
