<hr class="layout-separator">
