<div class="layout">{{#OPTION_ITEMS}}<span class="layout-item">{{>OPTION_TEMPLATE}}</span>{{/OPTION_ITEMS}}</div>
