# Reads a client's protocol trace (WAYLAND_DEBUG=1) and tells whether its windows' drawing was
# paced by frame callbacks: every commit of a new buffer to a window's surface, after its first,
# follows a wl_callback.done of that surface, or a configure acked since the last commit (whose
# answer goes at once). Prints the counts; exits 1 if any commit came unasked.
#
# Usage: awk -f paced.awk TRACE
function id(text, name,    m) {
    return match(text, name "@[0-9]+") ? substr(text, RSTART + length(name) + 1, RLENGTH - length(name) - 1) : ""
}
/ -> wl_compositor@[0-9]+\.create_surface\(/ { s = id($0, "wl_surface"); delete window[s]; delete seen[s] }
/ -> xdg_wm_base@[0-9]+\.get_xdg_surface\(/ { x = id($0, "xdg_surface"); s = id(substr($0, index($0, ",")), "wl_surface"); of[x] = s; window[s] = 1 }
/ -> wl_surface@[0-9]+\.frame\(/ { s = id($0, "wl_surface"); asked[id($0, "wl_callback")] = s }
/^\[[0-9. ]+\] wl_callback@[0-9]+\.done\(/ { c = id($0, "wl_callback"); if (c in asked) { called[asked[c]] = 1; ++dones; delete asked[c] } }
/ -> xdg_surface@[0-9]+\.ack_configure\(/ { acked[of[id($0, "xdg_surface")]] = 1 }
/ -> wl_surface@[0-9]+\.attach\(wl_buffer@/ { attached[id($0, "wl_surface")] = 1 }
/ -> wl_surface@[0-9]+\.commit\(\)/ {
    s = id($0, "wl_surface")
    if (!(s in window) || !attached[s])
        next
    ++commits
    if (seen[s] && !called[s] && !acked[s])
        ++unasked
    seen[s] = 1
    called[s] = acked[s] = attached[s] = 0
}
/ -> wl_surface@[0-9]+\.destroy\(\)/ { s = id($0, "wl_surface"); delete window[s]; delete seen[s] }
END {
    printf "%d commits of windows, %d frame callbacks, %d commits unasked\n", commits, dones, unasked
    exit unasked > 0
}
