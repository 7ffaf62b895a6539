# No public super peers exist. These names never resolve, and the secrets of these keys were
# thrown away.
set(placeholders
    "udp://sp1.kelmora.invalid:22527?publicKey=920d07a2d781f317110e6d7cc30a802aa647d532483134fbb146b2ece176ff9e&networkId=1&tcpPort=443"
    "udp://sp2.kelmora.invalid:22527?publicKey=18342ae353ed49e19a52f56739fe2d439214c7bcea5c1ea177da5214d48ac21c&networkId=1&tcpPort=443"
    "udp://sp3.kelmora.invalid:22527?publicKey=e90a5104b9ba486ce04262c6b40f1159d6f6271074c7896cb7823586c63eb729&networkId=1&tcpPort=443")
list(JOIN placeholders " " placeholders)
set(KELMORA_SUPER_PEERS "${placeholders}"
    CACHE STRING "The super peers of a node that is given none: URLs with blanks between them")

# A typing error should stop the build, and not every node of the deployment.
string(REPEAT "[0-9a-fA-F]" 64 key)
string(REGEX MATCHALL "[^ \t\r\n;]+" urls "${KELMORA_SUPER_PEERS}")
foreach(url IN LISTS urls)
    # Every publicKey has to be a key. Beyond ASCII there is white space, at which a node splits.
    set(keys "")
    if(url MATCHES "^udp://[^?]+\\?(.*)")
        string(REGEX MATCHALL "&publicKey=[^&]*" keys "&${CMAKE_MATCH_1}")
    endif()
    if(NOT keys MATCHES "^(&publicKey=${key};?)+$" OR url MATCHES "[^!-~]|[\"\\;]")
        message(FATAL_ERROR "KELMORA_SUPER_PEERS: not a super peer URL: ${url}")
    endif()
endforeach()
list(JOIN urls " " built_in_super_peers)
