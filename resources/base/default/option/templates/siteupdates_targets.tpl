<table class="site-list targets">
{{#SITEUPDATES_TARGET_LIST_ITEMS}}<tr id="target-{{INDEX:h}}"><td class="title">{{SITE_TITLE:h}}</td><td class="url">{{SITE_URL:h}}</td><td class="feed">{{RSS_URL:h}}</td></tr>
{{/SITEUPDATES_TARGET_LIST_ITEMS}}</table>
